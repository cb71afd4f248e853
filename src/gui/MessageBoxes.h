#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

// Every message box of the program goes through these, so that tests can answer them instead of a user.
// Call them on the GUI thread only.

// The title of the program's own boxes: the executable's file name without its extension.
QString ApplicationTitle();

// A modal error box with one OK button under the application's title.
void ShowError(QWidget* Parent, const QString& Text);
// A modal information box with one OK button.
void ShowInformation(QWidget* Parent, const QString& Title, const QString& Text);
// A modal confirmation box with Yes and No buttons under the application's title; true for Yes.
bool Confirm(QWidget* Parent, const QString& Text);

enum TMessageBoxKind { mbError, mbInformation, mbConfirmation };

struct TShownMessageBox {
    TMessageBoxKind Kind;
    QString Title;
    QString Text;
};

// While one of these lives, no box is shown on screen: each is recorded in Shown, OnShow (when set) runs
// at the moment the box would be on screen, and Confirm takes the next queued answer, No when none is left.
// Tests create one on the GUI thread; they do not nest.
class TMessageBoxScript {
public:
    TMessageBoxScript();
    ~TMessageBoxScript();
    TMessageBoxScript(const TMessageBoxScript&) = delete;
    TMessageBoxScript& operator=(const TMessageBoxScript&) = delete;

    // Queues the answer of the next confirmation box.
    void AnswerNextConfirmation(bool Yes) { Answers.push_back(Yes); }

    std::vector<TShownMessageBox> Shown;
    std::function<void(const TShownMessageBox&)> OnShow;

    // Called by the boxes above: records Box and gives the answer for it.
    bool Answer(const TShownMessageBox& Box);

private:
    std::deque<bool> Answers;
};
