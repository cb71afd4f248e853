#pragma once

// What the tests of watching in the real window share: counting the log's stimuli, making another client's
// window show the text until the watcher has seen it, and the texts a label showed one after another.
#include "gui/MainForm.h"
#include "support/qt/LogMessages.h"
#include "support/x11/X11TestClient.h"

#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

// The lines of Window's log that start with Prefix.
inline std::size_t LogCount(const TMainForm& Window, const std::string& Prefix) {
    std::size_t Count = 0;
    for (const std::string& Message : LogMessages(Window))
        Count += Message.rfind(Prefix, 0) == 0;
    return Count;
}

inline std::size_t Triggers(const TMainForm& Window) {
    return LogCount(Window, "Triggered ");
}

// Leaves the text and shows it again in Browser's title until Window has logged Count stimuli in all. A
// watcher that has just started cannot be asked when it listens, and it reads a title when it hears of its
// change, so the title without the text stays a moment to be seen.
inline testing::AssertionResult ShowTextUntilTriggered(TX11TestClient& Client, xcb_window_t Browser,
                                                       const TMainForm& Window, const std::string& Text,
                                                       std::size_t Count) {
    for (int Attempt = 0; Attempt < 5 && Triggers(Window) < Count; ++Attempt) {
        Client.SetTitle(Browser, "neutral");
        Client.Sync();
        QTest::qWait(250);
        Client.SetTitle(Browser, "Page " + std::to_string(Count) + " " + Text + " - Browser");
        (void)QTest::qWaitFor([&] { return Triggers(Window) >= Count; }, 2500);
    }
    if (Triggers(Window) == Count)
        return testing::AssertionSuccess();
    testing::AssertionResult Failure = testing::AssertionFailure();
    Failure << Triggers(Window) << " stimuli triggered instead of " << Count << "; the log:";
    for (const std::string& Message : LogMessages(Window))
        Failure << "\n  " << Message;
    return Failure;
}

// Every text Label showed while this lives, in order, each once per change. What another thread tells the
// window reaches it as events, so the label is looked at before every event the application delivers: no
// text that stood until the next event is missed, however short.
class TLabelHistory : public QObject {
public:
    explicit TLabelHistory(const QLabel& Label) : Label(Label) {
        Note();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TLabelHistory() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::vector<std::string> Texts() {
        Note();
        return Seen;
    }

    // Waits, running the event loop, until the label has shown a text that Accepts takes.
    template <typename TPredicate> bool WaitFor(TPredicate Accepts, int Milliseconds) {
        return QTest::qWaitFor(
            [&] {
                for (const std::string& Text : Texts())
                    if (Accepts(Text))
                        return true;
                return false;
            },
            Milliseconds);
    }

    std::string Joined(const char* Separator = "\n  ") {
        std::string Text;
        for (const std::string& Line : Texts())
            Text += Separator + Line;
        return Text;
    }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        Note();
        return false;
    }

private:
    void Note() {
        const std::string Text = Label.text().toStdString();
        if (Seen.empty() || Seen.back() != Text)
            Seen.push_back(Text);
    }

    const QLabel& Label;
    std::vector<std::string> Seen;
};
