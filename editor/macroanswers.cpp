/*
 * Keeps a first-in first-out queue of macro answers and turns the oldest into what a dialog reads.
 * TakeDialogAnswer pulls one entry through TakeMacroAnswer, classifies it and has AnswerWords
 * split it; the dialog then reads numbers from the words with DialogAnswer::Int. The queue is one
 * unlocked list shared by all callers, so each take shifts what the next dialog receives.
 */
#include "editor/macroanswers.h"

#include <cctype>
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

bool AnswerWords(const std::string& text, std::vector<std::string>* words)
{
    words->clear();
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (std::isspace((unsigned char)c)) {
            if (inWord) words->push_back(word);
            word.clear();
            inWord = false;
        } else {
            // Set even by an opening quote, so `""` yields an empty word although no character was
            // added.
            inWord = true;
            if (c == '"')
                quoted = true;
            else
                word += c;
        }
    }
    if (quoted) return false;
    if (inWord) words->push_back(word);
    return true;
}

DialogAnswer TakeDialogAnswer()
{
    DialogAnswer a;
    // kind still holds its default, Cancel, on both of these paths.
    if (!TakeMacroAnswer(&a.text) || a.text == "cancel") return a;
    if (a.text == "ok") {
        a.kind = DialogAnswer::Ok;
        return a;
    }
    a.kind = DialogAnswer::Values;
    if (!AnswerWords(a.text, &a.values)) {
        // A quote left open (the macro reader refuses those): the words as the spaces part them.
        std::istringstream words(a.text);
        // The failed split may already have stored the words before the open quote.
        a.values.clear();
        for (std::string w; words >> w;) a.values.push_back(w);
        return a;
    }
    size_t start = 0;
    while (start < a.text.size() && std::isspace((unsigned char)a.text[start])) start++;
    // Done after the "cancel" and "ok" tests, which saw the quotes: `"ok"` ends up as Values with
    // the text ok.
    if (a.values.size() == 1 && start < a.text.size() && a.text[start] == '"') a.text = a.values[0];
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
    // Rejects "12x", overflow and -2147483648, leaving *field as it was.
    if (!w.empty() && !*end && !errno && v >= -2147483647L && v <= 2147483647L) *field = (int)v;
}
