#include "scriptlib/script_anim.h"

TranslationVars Translate[] = {
    {Entier, "", nullptr, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

TranslationClass ClassPlayRender[] = {
    {-1, nullptr},
};
