#pragma once

#include <string>
#include <vector>

// Operations on cookie texts: local texts of name=value items separated by "; ", as the cookie
// store gives them and as every service call sends them.

// One cookie text made of `second` and then every item of `first` whose name `second` lacks;
// spaces and full-width spaces removed, items ending in "=deleted" dropped, repeats removed.
std::string merge_cookie_texts(const std::string& first, const std::string& second);

// The text before the item's first "=" (the whole item without one), trimmed of spaces and
// full-width spaces at both ends.
std::string cookie_name_of(const std::string& item);

// True when some element of `items` has the name `name` exactly.
bool has_cookie_named(const std::vector<std::string>& items, const std::string& name);

// `text` split at `separator`, each part kept only the first time it occurs, joined again.
std::string join_distinct(const std::string& text, const std::string& separator);

// 1-based position of the first element equal to `text` byte for byte; -1 when none is.
int index_of_text(const std::vector<std::string>& list, const std::string& text);

// The value of the cookie `name` in `cookie_text`: what follows the first "name=" up to the next
// ";". The marker may also end a longer name, as the marketplace's own pages read it.
std::string cookie_value(const std::string& cookie_text, const std::string& name);

// The shop account of a cookie text: the percent-decoded "sn" cookie up to its first ":".
std::string account_name(const std::string& cookie_text);
