#pragma once
#include <QString>

#include <deque>
#include <vector>

#include "widgets/MessageBoxes.h"

namespace orv::test {

// Answers the program's message boxes while it lives: records each box and gives the next
// queued answer, or the box's default button when none is queued.
class BoxRecorder {
public:
    struct Box {
        QString text;
        int style;
        QString title;
    };

    BoxRecorder() {
        MessageBoxes::SetAnswerer([this](const QString& text, int style, const QString& title) {
            boxes.push_back({text, style, title});
            if (answers.empty()) return DefaultAnswer(style);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~BoxRecorder() { MessageBoxes::ClearAnswerer(); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    void Answer(std::initializer_list<int> next) { answers.insert(answers.end(), next); }
    QStringList Texts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }
    void Clear() { boxes.clear(); }

    static int DefaultAnswer(int style) { return mb::DefaultAnswer(style); }

    std::vector<Box> boxes;
    std::deque<int> answers;
};

}  // namespace orv::test
