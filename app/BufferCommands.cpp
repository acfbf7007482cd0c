#include "app/main.h"

void TMainForm::Button13Click() {}

void TMainForm::Button14Click() {}

void TMainForm::Button16Click() {}

void TMainForm::Button17Click() {}

void TMainForm::MyMemo1Change() {}

void TMainForm::MyMemo2Change() {}

void TMainForm::N2Click() { Button16Click(); }

void TMainForm::N3Click() { Button17Click(); }

void TMainForm::N5Click() { Button14Click(); }

void TMainForm::N6Click() { Button13Click(); }

