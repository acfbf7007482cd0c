#include "app/main.h"

void TMainForm::AddLog(const QString&, TColor) {}

void TMainForm::Save1Click() {}

void TMainForm::Save2Click() {}

