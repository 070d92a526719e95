#pragma once

#include <QString>

// A store's list as one JSON text, as it reads back: the key's text while it holds one (the
// older layout, or a text a store could not read), else its rows joined in their order; empty
// when neither is there.
QString storedListText(const QString& key);
