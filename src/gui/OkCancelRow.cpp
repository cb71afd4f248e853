#include "gui/OkCancelRow.h"

#include <QHBoxLayout>
#include <QPushButton>

TOkCancelRow MakeOkCancelRow(QWidget* Dialog) {
    TOkCancelRow Row;
    Row.OK = new QPushButton("OK", Dialog);
    Row.OK->setObjectName("OKButton");
    Row.OK->setDefault(true);
    Row.Cancel = new QPushButton("Cancel", Dialog);
    Row.Cancel->setObjectName("CancelButton");
    Row.Layout = new QHBoxLayout;
    Row.Layout->addStretch(1);
    Row.Layout->addWidget(Row.OK);
    Row.Layout->addWidget(Row.Cancel);
    return Row;
}
