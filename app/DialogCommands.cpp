#include "app/main.h"

void TMainForm::Button2Click() {}

void TMainForm::Button3Click() {}

