// The program entry the platform hands over to.
#pragma once

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
