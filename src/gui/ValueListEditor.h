#pragma once

#include "gui/ShockerSettingRows.h"

#include <QTableWidget>

class QLineEdit;

// A two-column table of label and value rows. Only values are editable, and only by the program can rows
// come and go. Edits reach the rows at every keystroke, not only when the cell is left, so the owner can
// follow a value while it is typed.
class TValueListEditor : public QTableWidget {
    Q_OBJECT

public:
    explicit TValueListEditor(QWidget* Parent);

    TSettingRows Rows() const;
    // Replaces all rows; one Changed follows.
    void SetRows(const TSettingRows& NewRows);
    // The row of the first row labelled Label, or -1.
    int RowOfLabel(const QString& Label) const;
    QString LabelOfRow(int Row) const;

    // While on, the value cell that becomes current opens its editor at once.
    bool AlwaysShowEditor() const;
    void SetAlwaysShowEditor(bool On);

    // Lets Editor accept only the digits 0 to 9 from the keyboard. Pasted text still gets in, so the owner
    // must check values anyway.
    static void SetDigitsOnly(QLineEdit* Editor, bool On);
    static bool IsDigitsOnly(const QLineEdit* Editor);

signals:
    // The rows changed: a value was edited (at every keystroke) or the program replaced the rows.
    void Changed();
    // An editor is about to be used for the value cell of Row.
    void EditorChosen(int Row, QWidget* Editor);

private:
    bool Filling = false;
};
