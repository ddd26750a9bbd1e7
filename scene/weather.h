// Rain, snow and thunder: the pool of falling particles around the local views' cameras, the
// lightning flash, and the animated decals rain and snow leave on the water. InitWeather,
// UpdateWeather, AgeWeatherDecals, SpawnWeatherDecal and the draw passes are in scene/scene.h.
#pragma once

// Rain and snow run on courses 1..4 outside the forward and reverse time attacks.
bool WeatherGateOpen();

// The particle slices of the views (all 128 to the local player in a network game) and an idle
// flash.
void InitWeatherBudgets();
void InitRain();
void InitSnow();
void UpdateRain();
void UpdateSnow();

// The thunder clap: a new flash colour for five frames and every racer's face changed.
void StartThunder();
void FadeLightning();

// The particles of one view's slice into the current view.
void S3D_DrawWeather(int view);
void D3D_DrawWeather(int view);
