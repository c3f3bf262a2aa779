// hill/keep/pages.h - what a kept hill shows: pages and JSON answers. Every
// name and author is escaped; a source appears only on a public hill.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hill/keep/store.h"

namespace korvo::hill::keep {

nlohmann::ordered_json statusJson(const HillInfo& h, const std::vector<Ranked>& table);
// Oldest first: submissions, challenges, push-offs, replacements, removals.
nlohmann::ordered_json historyJson(const HillInfo& h, const std::vector<Event>& events);
// `ranking` is where the link back to the ranking goes: the written pages'
// index.html beside them, or the served ranking's address.
std::string historyPage(const HillInfo& h, const std::vector<Event>& events,
                        const std::string& ranking = "index.html");
// With `replays` (a page the server answers) each pair links to a replay of
// its first round; written pages have no server behind them to make one.
std::string warriorPage(Store& store, const HillInfo& h, const Ranked& me, const std::vector<Ranked>& table,
                        bool replays = false, const std::string& ranking = "index.html");
// The served page; "" when no member has that submission number.
std::string warriorPageBySeq(Store& store, const HillInfo& h, int64_t seq, bool replays = false);
// The ranking page with links to the hill's other pages, its date and version.
std::string rankingPage(Store& store, const HillInfo& h);
// The list of hills; with `play` (the server has the play page) a link to it.
std::string hillsPage(Store& store, bool play = false);
std::string formPage(const HillInfo& h);
std::string acceptedPage(const HillInfo& h, const Submitted& s);
std::string refusedPage(const HillInfo& h, const std::string& error, const std::string& diagnostics);
std::string errorPage(int status, const std::string& message);
std::optional<nlohmann::ordered_json> submissionJson(Store& store, int64_t warrior);

}  // namespace korvo::hill::keep
