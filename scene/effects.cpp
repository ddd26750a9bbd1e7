#include "platform/calllog.h"
#include "scene/scene.h"

void SetEmblemColours(int, int, int, int, int, int) {
    // Not yet built: the emblem colours.
    plat::LogCall("SetEmblemColours");
}

void InitParticles() {
    // Not yet built: the ambient particles.
}

void UpdateParticles() {
    // Not yet built: the ambient particle step.
    plat::LogCall("UpdateParticles");
}

void InitWeather() {
    // Not yet built: the race weather.
    plat::LogCall("InitWeather");
}

void UpdateWeather() {
    // Not yet built: the weather step.
    plat::LogCall("UpdateWeather");
}

void AgeWeatherDecals() {
    // Not yet built: the ground decal step.
    plat::LogCall("AgeWeatherDecals");
}

void SpawnWeatherDecal(int) {
    // Not yet built: the ground decal of a view.
    plat::LogCall("SpawnWeatherDecal");
}
