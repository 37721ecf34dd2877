#include "shell/ModuleGlobals.h"

void* hostRecord = nullptr;
intptr_t* hostDataSlot = nullptr;
int16_t* hostResult = nullptr;
ParameterBlock* parameterBlock = nullptr;
PluginData* pluginData = nullptr;
void* moduleInstance = nullptr;
uint8_t aboutBoxOpen = 0;
