// The About box: who stands behind the adapter, how to reach support, the version text and the
// release date, beside the logo.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner);
    ~TForm1() override;

    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* StaticText7 = nullptr;
    QLabel* StaticText9 = nullptr;
    QLabel* StaticText8 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText10 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* StaticText5 = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* StaticText6 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
};
