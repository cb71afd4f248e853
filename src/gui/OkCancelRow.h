#pragma once

class QHBoxLayout;
class QPushButton;
class QWidget;

// The foot of a dialog: "OK" (the default button, object name "OKButton") and "Cancel" ("CancelButton"),
// right-aligned in a row of their own.
struct TOkCancelRow {
    QPushButton* OK;
    QPushButton* Cancel;
    QHBoxLayout* Layout;
};

TOkCancelRow MakeOkCancelRow(QWidget* Dialog);
