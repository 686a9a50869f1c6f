#pragma once

// The catalogue roots of the ten further locales (TranslationsAr …
// TranslationsZhTw), one generated unit each. A root is built only after
// AppLocale::build has loaded its table; constructing it earlier throws
// CatalogueError.
#include "gen/translations_ar.hpp"
#include "gen/translations_es.hpp"
#include "gen/translations_fa.hpp"
#include "gen/translations_fr.hpp"
#include "gen/translations_id.hpp"
#include "gen/translations_pt_BR.hpp"
#include "gen/translations_ru.hpp"
#include "gen/translations_tr.hpp"
#include "gen/translations_zh_CN.hpp"
#include "gen/translations_zh_TW.hpp"
