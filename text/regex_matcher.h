#pragma once

#include <memory>
#include <string>

// Pulls fields out of service responses with ECMAScript-style patterns; every failure gives an
// empty result. Patterns, subjects and results are local (GBK) texts.
class RegexMatcher final
{
  public:
    RegexMatcher();
    ~RegexMatcher();
    // A copy shares the results of the last search and keeps its own copy of the subject.
    RegexMatcher(const RegexMatcher& other);
    RegexMatcher& operator=(const RegexMatcher& other);

    bool search(const std::string& pattern, const std::string& subject, bool case_sensitive = false,
                bool multiline = true, bool global = true, bool quote_marker = false);
    std::string pattern_text() const;
    std::string replace(const std::string& replacement) const;
    int match_count() const;
    // Indexes count from 1; `position`, when given, receives the byte offset (from 0) of the
    // returned text in the local form of the subject, or -1 when there is no such match or group.
    std::string match_text(int index, int* position = nullptr) const;
    std::string group_text(int index, int group, int* position = nullptr) const;
    int group_count() const;

  private:
    struct Results;
    std::shared_ptr<const Results> m_results;
    std::u16string m_subject;
};
