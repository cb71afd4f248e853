#include "DialogTestHelpers.h"

#include "gui/ValueListEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

void WhenModalShows(std::function<void(QDialog&)> Action) {
    QTimer::singleShot(0, [Action = std::move(Action)] {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!Dialog) {
            ADD_FAILURE() << "no modal dialog is showing";
            return;
        }
        Action(*Dialog);
    });
}

namespace {

QLineEdit* VisibleEditor(TValueListEditor& Editor) {
    for (QLineEdit* Edit : Editor.viewport()->findChildren<QLineEdit*>())
        if (Edit->isVisible())
            return Edit;
    return nullptr;
}

} // namespace

QLineEdit* OpenValueEditor(TValueListEditor& Editor, const QString& Label) {
    const int Row = Editor.RowOfLabel(Label);
    if (Row < 0)
        throw std::runtime_error("no row labelled " + Label.toStdString());
    if (Editor.currentRow() != Row || Editor.currentColumn() != 1)
        Editor.setCurrentCell(Row, 1); // closes the open editor, and opens the new one while always shown
    if (!VisibleEditor(Editor))
        Editor.editItem(Editor.item(Row, 1));
    if (QLineEdit* Edit = VisibleEditor(Editor))
        return Edit;
    throw std::runtime_error("no editor opened for " + Label.toStdString());
}
