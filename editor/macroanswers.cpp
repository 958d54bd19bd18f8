#include "editor/macroanswers.h"

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <sstream>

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

DialogAnswer TakeDialogAnswer()
{
    DialogAnswer a;
    if (!TakeMacroAnswer(&a.text) || a.text == "cancel") return a;
    if (a.text == "ok") {
        a.kind = DialogAnswer::Ok;
        return a;
    }
    a.kind = DialogAnswer::Values;
    std::istringstream words(a.text);
    for (std::string w; words >> w;) a.values.push_back(w);
    return a;
}

void DialogAnswer::Int(size_t k, int* field) const
{
    if (k >= values.size()) return;
    const std::string& w = values[k];
    if (w == "on" || w == "off") {
        *field = w == "on";
        return;
    }
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (!w.empty() && !*end && !errno && v >= -2147483647L && v <= 2147483647L) *field = (int)v;
}
