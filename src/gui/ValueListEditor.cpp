#include "gui/ValueListEditor.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

constexpr int LabelColumn = 0;
constexpr int ValueColumn = 1;
constexpr char DigitsOnlyFilterName[] = "DigitsOnlyFilter";

// Swallows typed characters other than digits; control keys and shortcuts (copy, paste, cursor keys) pass.
class TDigitsOnlyFilter : public QObject {
public:
    explicit TDigitsOnlyFilter(QObject* Parent) : QObject(Parent) { setObjectName(DigitsOnlyFilterName); }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress) {
            const QString Typed = static_cast<QKeyEvent*>(Event)->text();
            for (QChar C : Typed)
                if (C.isPrint() && (C < u'0' || C > u'9'))
                    return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

class TValueDelegate : public QStyledItemDelegate {
public:
    explicit TValueDelegate(TValueListEditor* Owner) : QStyledItemDelegate(Owner), Owner(Owner) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&,
                          const QModelIndex& Index) const override {
        auto* Editor = new QLineEdit(Parent);
        Editor->setFrame(false);
        connect(Editor, &QLineEdit::textEdited, this,
                [this, Editor] { emit const_cast<TValueDelegate*>(this)->commitData(Editor); });
        emit Owner->EditorChosen(Index.row(), Editor);
        return Editor;
    }

    // The model echoes every keystroke's commit back into the editor; setting the same text again would
    // move the caret to the end while the user types in the middle.
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        auto* Edit = static_cast<QLineEdit*>(Editor);
        const QString Value = Index.data(Qt::EditRole).toString();
        if (Edit->text() != Value)
            Edit->setText(Value);
    }

private:
    TValueListEditor* Owner;
};

} // namespace

TValueListEditor::TValueListEditor(QWidget* Parent) : QTableWidget(0, 2, Parent) {
    setHorizontalHeaderLabels({"Setting", "Value"});
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    setColumnWidth(LabelColumn, 96);
    setColumnWidth(ValueColumn, 310);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegateForColumn(ValueColumn, new TValueDelegate(this));
    SetAlwaysShowEditor(true);
    connect(this, &QTableWidget::itemChanged, this, [this] {
        if (!Filling)
            emit Changed();
    });
}

TSettingRows TValueListEditor::Rows() const {
    TSettingRows Result;
    for (int Row = 0; Row < rowCount(); ++Row)
        Result.emplace_back(LabelOfRow(Row).toStdString(), item(Row, ValueColumn)->text().toStdString());
    return Result;
}

void TValueListEditor::SetRows(const TSettingRows& NewRows) {
    Filling = true;
    setRowCount(0);
    for (const auto& [Label, Value] : NewRows) {
        const int Row = rowCount();
        insertRow(Row);
        auto* LabelItem = new QTableWidgetItem(QString::fromStdString(Label));
        LabelItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(Row, LabelColumn, LabelItem);
        setItem(Row, ValueColumn, new QTableWidgetItem(QString::fromStdString(Value)));
    }
    Filling = false;
    emit Changed();
}

int TValueListEditor::RowOfLabel(const QString& Label) const {
    for (int Row = 0; Row < rowCount(); ++Row)
        if (LabelOfRow(Row) == Label)
            return Row;
    return -1;
}

QString TValueListEditor::LabelOfRow(int Row) const {
    const QTableWidgetItem* Item = item(Row, LabelColumn);
    return Item ? Item->text() : QString();
}

bool TValueListEditor::AlwaysShowEditor() const {
    return editTriggers().testFlag(CurrentChanged);
}

void TValueListEditor::SetAlwaysShowEditor(bool On) {
    const EditTriggers Others = DoubleClicked | SelectedClicked | EditKeyPressed | AnyKeyPressed;
    setEditTriggers(On ? Others | CurrentChanged : Others);
}

void TValueListEditor::SetDigitsOnly(QLineEdit* Editor, bool On) {
    auto* Filter = Editor->findChild<QObject*>(DigitsOnlyFilterName, Qt::FindDirectChildrenOnly);
    if (On && !Filter)
        Editor->installEventFilter(new TDigitsOnlyFilter(Editor));
    else if (!On && Filter)
        delete Filter; // an object's destruction also removes it as an event filter
}

bool TValueListEditor::IsDigitsOnly(const QLineEdit* Editor) {
    return Editor->findChild<QObject*>(DigitsOnlyFilterName, Qt::FindDirectChildrenOnly) != nullptr;
}
