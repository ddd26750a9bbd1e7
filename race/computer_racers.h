// Computer racers: skill and route following.
#pragma once

// Sets the computer racers' skill for the course.
void InitRacerSkill(int course);
// Puts the computer racers on their routes.
void InitComputerRacers();
