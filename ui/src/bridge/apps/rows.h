#pragma once
// How the Apps and updates page's entries become the rows it shows: the texts rendered in the UI
// language, the search over the popular apps, the letter tile, and the two icon maps, each picture
// named by the image source the window's image store gave it.

#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <string>
#include <string_view>

#include "appicons/rgba_icon.h"
#include "apps_bridge_global.h"
#include "bridge/apps/state.h"

namespace kes::ui::bridge::apps {

// Package id to the image source of its picture in the window's image store.
using IconMap = std::map<std::string, QString>;

std::string_view tone_name(RowTone tone);
// A description rendered, or "{installed}  →  {available}" ("unknown version" without the first).
std::string text_or_literal(const AppDetail& detail, i18n::Lang lang);
// Whether the needle (common::needle_of) is in the folded name or detail; an empty needle matches every
// row.
bool popular_matches(const AppEntry& entry, std::string_view needle, i18n::Lang lang);

globals::AppRowData row_data(const AppEntry& entry, std::size_t index, bool first, i18n::Lang lang,
                             const IconMap& icons);
// The rows a list shows: the update rows that are not collapsed, the popular apps the search
// matches; each keeps its index in the full list.
QList<globals::AppRowData> shown_rows(const AppsCell& cell, AppList list, i18n::Lang lang,
                                      const IconMap& icons);

} // namespace kes::ui::bridge::apps
