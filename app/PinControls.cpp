#include "app/main.h"

void TMainForm::CheckBox2Click() {}

void TMainForm::CheckBox3Click() {}

void TMainForm::CheckBox4Click() {}

void TMainForm::HexEdit3Change() {}

