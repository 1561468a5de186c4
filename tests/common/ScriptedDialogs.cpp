/*
 * Implements the scripted dialog service. Each message the program shows is first recorded in
 * shown_. Take then compares it with the front of the expected queue, removes it on a match and
 * runs its meanwhile callback before the answer goes back. Construction installs this object
 * through SetDialogService and keeps the service it replaced; destruction verifies the queue and
 * reinstalls that one. Nested instances therefore restore the right service only when destroyed in
 * reverse order of creation.
 */
#include "common/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace {

// Formats a kind and text for failure messages, for example Warning with Disk full gives: warning
// "Disk full".
std::string Describe(TDialogKind kind, const QString& text) {
    return std::string(DialogKindName(kind)) + " \"" + text.toStdString() + "\"";
}

}  // namespace

const char* DialogKindName(TDialogKind kind) {
    switch (kind) {
        case TDialogKind::Information:
            return "information";
        case TDialogKind::Warning:
            return "warning";
        case TDialogKind::Error:
            return "error";
        case TDialogKind::Question:
            return "question";
        case TDialogKind::Input:
            return "input box";
    }
    // Fallback for a kind the switch does not name, so every path returns a string.
    return "?";
}

// SetDialogService hands back the service it replaced, and keeping it in previous_ lets the
// destructor restore it.
TScriptedDialogs::TScriptedDialogs() : previous_(SetDialogService(this)) {}

TScriptedDialogs::~TScriptedDialogs() {
    // Verify runs before the old service comes back, so expectations still pending fail the test
    // that is running.
    Verify();
    SetDialogService(previous_);
}

TScriptedDialogs& TScriptedDialogs::Expect(const TExpectedDialog& expected) {
    expected_.push_back(expected);
    return *this;
}

TScriptedDialogs& TScriptedDialogs::Expect(std::initializer_list<TExpectedDialog> expected) {
    for (const TExpectedDialog& e : expected) Expect(e);
    return *this;
}

void TScriptedDialogs::Verify() {
    // Each unmet expectation is reported on its own; clearing afterwards keeps a later Verify, or
    // the destructor's, from reporting it twice.
    for (const TExpectedDialog& e : expected_)
        ADD_FAILURE() << "Expected " << Describe(e.kind, e.fragment) << " was not shown";
    expected_.clear();
}

bool TScriptedDialogs::Take(TDialogKind kind, const QString& text, TExpectedDialog& matched) {
    if (expected_.empty()) {
        ADD_FAILURE() << "Unexpected " << Describe(kind, text) << " (no message expected)";
        return false;
    }
    // Only the front expectation is considered, so a message that matches a later one still fails
    // while something else is due first; a match needs the same kind and the fragment somewhere in
    // the text.
    const TExpectedDialog& next = expected_.front();
    if (next.kind != kind || !text.contains(next.fragment)) {
        ADD_FAILURE() << "Unexpected " << Describe(kind, text) << "; next expected "
                      << Describe(next.kind, next.fragment);
        return false;
    }
    matched = next;
    // The expectation is popped before meanwhile runs, so a dialog raised from inside meanwhile is
    // matched against the next one in the queue.
    expected_.pop_front();
    if (matched.meanwhile) matched.meanwhile();
    return true;
}

void TScriptedDialogs::Information(const QString& text) {
    // Recorded before matching, so Shown() lists unexpected messages too.
    shown_.push_back({TDialogKind::Information, text, {}});
    TExpectedDialog matched;
    // Any failure is reported inside Take; an information message has no answer to return.
    Take(TDialogKind::Information, text, matched);
}

void TScriptedDialogs::Warning(const QString& text) {
    shown_.push_back({TDialogKind::Warning, text, {}});
    TExpectedDialog matched;
    Take(TDialogKind::Warning, text, matched);
}

void TScriptedDialogs::Error(const QString& text) {
    shown_.push_back({TDialogKind::Error, text, {}});
    TExpectedDialog matched;
    Take(TDialogKind::Error, text, matched);
}

bool TScriptedDialogs::Question(const QString& text) {
    shown_.push_back({TDialogKind::Question, text, {}});
    TExpectedDialog matched;
    // An unscripted question is answered No, the answer that starts nothing.
    return Take(TDialogKind::Question, text, matched) && matched.accept;
}

bool TScriptedDialogs::InputBox(const QString& caption, const QString& prompt, QString& value) {
    // The prompt is what gets matched; the caption is only kept in the record.
    shown_.push_back({TDialogKind::Input, prompt, caption});
    TExpectedDialog matched;
    // On a mismatch or a cancelled expectation, value is left as it was and false is returned, as
    // for a cancelled box.
    if (!Take(TDialogKind::Input, prompt, matched) || !matched.accept) return false;
    value = matched.input;
    return true;
}
