#include "shell/ModuleGlobals.h"

void* hostRecord = nullptr;
intptr_t* hostDataSlot = nullptr;
int16_t* hostResult = nullptr;
ParameterBlock* parameterBlock = nullptr;
PluginData* pluginData = nullptr;
void* moduleInstance = nullptr;
void* hostBasicSuite = nullptr;

VRect workingRect = {0, 0, 0, 0};
int16_t failedStep = 0;
uint8_t aboutBoxOpen = 0;
uint32_t lastProgressTime = 0;
