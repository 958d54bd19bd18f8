#include "editor/macroanswers.h"

#include <deque>

bool MacroRunning = false;
void (*MacroShown)(const char* kind, const char* text) = nullptr;

namespace {
std::deque<std::string> answers;
}  // namespace

bool TakeMacroAnswer(std::string* answer)
{
    if (answers.empty()) return false;
    if (answer) *answer = answers.front();
    answers.pop_front();
    return true;
}

void QueueMacroAnswer(const std::string& answer) { answers.push_back(answer); }
void ClearMacroAnswers() { answers.clear(); }
