// A SetupUi that answers as a test tells it and records everything the engine showed.
#pragma once

#include "setup/setup_ui.h"

#include <string>
#include <vector>

namespace setup_test {

// Stands in for the user: questions get answers set beforehand, texts are kept in call order and
// progress keeps only its last value. boxes[i] and kinds[i] belong to the same call.
class RecordingUi : public setup::SetupUi {
public:
    void messageBox(const std::string& text, setup::BoxKind kind) override {
        boxes.push_back(text);
        kinds.push_back(kind);
    }
    bool messageText(const std::string& text) override {
        messageTexts.push_back(text);
        return messageTextAnswer;
    }
    bool diskPrompt(const std::string& text, const std::string& title) override {
        prompts.push_back(text);
        // The prompt is counted before the comparison: with diskPromptRetries at 2, two prompts
        // give true and the third false; at 0 the first gives false.
        return prompts.size() <= diskPromptRetries;
    }
    void completion(const std::string& title) override { completions.push_back(title); }
    void setProgressRange(int maximum) override { progressMaximum = maximum; }
    void setProgress(int position) override { progress = position; }

    std::vector<std::string> boxes;
    std::vector<setup::BoxKind> kinds;
    std::vector<std::string> messageTexts;
    std::vector<std::string> prompts;
    std::vector<std::string> completions;
    bool messageTextAnswer = true;
    size_t diskPromptRetries = 0;
    // Stays -1 until a range is set.
    int progressMaximum = -1;
    int progress = -1;
};

}  // namespace setup_test
