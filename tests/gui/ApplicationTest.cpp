#include "gui/Application.h"
#include "gui/MessageBoxes.h"

#include <QEvent>

#include <gmock/gmock.h>

#include <stdexcept>

namespace {

TEST(ErrorBoxTest, AddsAFullStopOnlyWhereOneIsMissing) {
    const std::pair<const char*, const char*> Cases[] = {
        {"Disk full", "Disk full."},
        {"Disk full.", "Disk full."},
        {"Is the disk full?", "Is the disk full?."},
        {"Go to https://example.com/ instead.", "Go to https://example.com/ instead."},
        {"", ""},
    };
    for (const auto& [Message, Shown] : Cases)
        EXPECT_EQ(ErrorBoxText(Message), Shown) << Message;
}

// An object whose event handler fails the way a click handler can.
class TFailingObject : public QObject {
public:
    bool ThrowStandard = true;
    bool event(QEvent* Event) override {
        if (Event->type() != QEvent::User)
            return QObject::event(Event);
        if (ThrowStandard)
            throw std::runtime_error("The shocker list file could not be written");
        throw 42;
    }
};

TEST(ErrorBoxTest, ErrorsLeavingAnEventHandlerAreShownAndTheProgramGoesOn) {
    TMessageBoxScript Boxes;
    TFailingObject Failing;
    QEvent Event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&Failing, &Event));
    Failing.ThrowStandard = false;
    EXPECT_FALSE(QCoreApplication::sendEvent(&Failing, &Event));

    ASSERT_EQ(Boxes.Shown.size(), 2);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
    EXPECT_EQ(Boxes.Shown[0].Title, "main_form_test");
    EXPECT_EQ(Boxes.Shown[0].Text, "The shocker list file could not be written.");
    EXPECT_EQ(Boxes.Shown[1].Kind, mbError);
    EXPECT_FALSE(Boxes.Shown[1].Text.isEmpty());
}

TEST(MessageBoxScriptTest, AnswersConfirmationsInTurnThenNo) {
    TMessageBoxScript Boxes;
    Boxes.AnswerNextConfirmation(true);
    Boxes.AnswerNextConfirmation(false);
    Boxes.AnswerNextConfirmation(true);
    std::vector<QString> SeenWhenShown;
    Boxes.OnShow = [&](const TShownMessageBox& Box) { SeenWhenShown.push_back(Box.Text); };

    EXPECT_TRUE(Confirm(nullptr, "Remove \"Arm\"?"));
    ShowInformation(nullptr, "Welcome to Nudgekit", "Hello");
    EXPECT_FALSE(Confirm(nullptr, "second"));
    EXPECT_TRUE(Confirm(nullptr, "third"));
    EXPECT_FALSE(Confirm(nullptr, "nothing queued"));

    ASSERT_EQ(Boxes.Shown.size(), 5);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbConfirmation);
    EXPECT_EQ(Boxes.Shown[0].Title, "main_form_test");
    EXPECT_EQ(Boxes.Shown[1].Kind, mbInformation);
    EXPECT_EQ(Boxes.Shown[1].Title, "Welcome to Nudgekit");
    EXPECT_EQ(SeenWhenShown.size(), 5);
}

} // namespace
