#include "gui/AboutForm.h"

#include "gui/AboutComponents.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName("AboutForm");
    setWindowTitle("About Nudgekit");

    auto* VersionLabel = new QLabel(QStringLiteral("Nudgekit %1").arg(PROJECT_VERSION), this);
    VersionLabel->setObjectName("VersionLabel");
    QFont Bold = VersionLabel->font();
    Bold.setBold(true);
    Bold.setPointSizeF(Bold.pointSizeF() * 1.25);
    VersionLabel->setFont(Bold);

    auto* LicenceLabel = new QLabel(this);
    LicenceLabel->setObjectName("LicenceLabel");
    LicenceLabel->setWordWrap(true);
    LicenceLabel->setTextFormat(Qt::RichText);
    LicenceLabel->setOpenExternalLinks(true);
    LicenceLabel->setText(
        QStringLiteral(
            "<p>Sends a stimulus to your shocker when a window title shows your blocker's block page.</p>"
            "<p>Copyright 2026 The Nudgekit developers.</p>"
            "<p>Nudgekit is free software: you can share and change it under the terms of the GNU "
            "General Public License, version 3 or (at your option) any later version (%1). It comes "
            "with no warranty. Its source, and the licence's text, are at <a href=\"%2\">%2</a>.</p>"
            "<p>It is built with:</p>")
            .arg(NudgekitLicence, PROJECT_HOMEPAGE_URL));

    auto* ComponentsList = new QTreeWidget(this);
    ComponentsList->setObjectName("ComponentsList");
    ComponentsList->setRootIsDecorated(false);
    ComponentsList->setSelectionMode(QAbstractItemView::NoSelection);
    ComponentsList->setFocusPolicy(Qt::NoFocus);
    ComponentsList->setHeaderLabels({"Component", "Version", "Licence"});
    for (const TAboutComponent& Component : AboutComponents())
        ComponentsList->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(Component.Name),
                                                             QString::fromStdString(Component.Version),
                                                             QString::fromStdString(Component.Licence)}));
    for (int Column = 0; Column < ComponentsList->columnCount(); ++Column)
        ComponentsList->resizeColumnToContents(Column);
    // Every row in sight, without a scroll bar.
    const int Rows = ComponentsList->topLevelItemCount();
    ComponentsList->setMinimumHeight(ComponentsList->header()->sizeHint().height() +
                                     Rows * ComponentsList->sizeHintForRow(0) +
                                     2 * ComponentsList->frameWidth() + 2);
    ComponentsList->setMinimumWidth(ComponentsList->header()->length() + 2 * ComponentsList->frameWidth() +
                                    2);

    auto* AboutQtButton = new QPushButton("About Qt", this);
    AboutQtButton->setObjectName("AboutQtButton");
    AboutQtButton->setAutoDefault(false);
    connect(AboutQtButton, &QPushButton::clicked, this, [this] { QMessageBox::aboutQt(this); });
    auto* CloseButton = new QPushButton("Close", this);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(AboutQtButton);
    Buttons->addStretch();
    Buttons->addWidget(CloseButton);

    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(VersionLabel);
    Layout->addWidget(LicenceLabel);
    Layout->addWidget(ComponentsList);
    Layout->addLayout(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    LicenceLabel->setFixedWidth(qMax(ComponentsList->minimumWidth(), 420));
}
