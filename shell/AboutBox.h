// The about box and the refusal alerts.
#pragma once

void ShowAboutBox();
void ShowRefusalNoTransparency();
void ShowRefusalOldHost();
