/*
 * Keeps the corpus rows in a static array and returns a view of it.
 */
#include "corpus/dialog_corpus.h"

namespace kestrovan::corpus {

namespace {

const DialogRow kRows[] = {
#include "login_dialog_corpus.inc"
};

}  // namespace

std::span<const DialogRow> DialogRows() { return kRows; }

}  // namespace kestrovan::corpus
