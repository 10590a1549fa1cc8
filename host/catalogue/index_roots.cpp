/*
 * Turns what the walk found under each root into the plan the index carries out. settle first
 * fixes the verdict of every root, then filters reads, folders and removals by their owner's
 * verdict. Folders to remove come last, as they are weighed against the removals that passed.
 * Items are moved out, so the findings are spent afterwards.
 */
#include "index_roots.h"

#include <algorithm>
#include <unordered_set>

#include "core/path_order.h"
#include "core/text_encoding.h"

namespace host::catalogue {

namespace {

std::string filesKept(std::size_t files) {
  if (files == 0) return "it holds no file";
  return files == 1 ? "its 1 file is kept" : "its " + std::to_string(files) + " files are kept";
}

// The line that names a held root, its files and why.
std::string heldLine(const ScanRoot& root) {
  std::string line = displayPath(root.named, false) + ": " + root.why +
                     "; held back: " + filesKept(root.held) + ", nothing under it is read";
  if (root.prune) line += std::string(" (--prune ") + root.prune + ")";
  return line;
}

HeldRoot heldRow(const ScanRoot& root) {
  // The stored row comes first: a root held for a changed device never had its current device
  // filled in, and the scan compares against the stored one.
  return {root.stored ? *root.stored : RootRow{root.path, root.device, root.recursive}, root.why,
          root.held};
}

bool applies(const Findings& findings, std::size_t owner) {
  const Verdict verdict = findings.roots[owner].verdict;
  return verdict == Verdict::Present || verdict == Verdict::Gone;
}

template <typename T, typename Take>
void keepApplied(const Findings& findings, std::vector<Owned<T>>& items, Take take) {
  for (Owned<T>& owned : items) {
    if (applies(findings, owned.owner)) take(owned.item);
  }
}

// Removes a folder only when each file and folder it holds goes too, deepest folders first.
void removeEmptiedFolders(Findings& findings,
                          const std::unordered_map<std::int64_t, std::size_t>& removedIn,
                          IndexPlan& plan) {
  auto& gone = findings.foldersGone;
  // A path sorts after its own prefix, so descending order meets /a/b before /a. If /a holds 2
  // files and the sub-folder /a/b, it goes only when both files are removed and /a/b has already
  // been counted in foldersGoneIn.
  std::sort(gone.begin(), gone.end(),
            [](const auto& a, const auto& b) { return a.item.path > b.item.path; });
  std::unordered_set<std::int64_t> seen;
  std::unordered_map<std::string, std::size_t> foldersGoneIn;
  const auto count = [](const auto& map, const auto& key) {
    const auto at = map.find(key);
    return at == map.end() ? std::size_t{0} : at->second;
  };
  for (const Owned<FolderGone>& folder : gone) {
    const FolderGone& f = folder.item;
    // The owner is tested first, so an entry dropped for a held root does not use up the id for
    // the same folder listed under another root.
    if (!applies(findings, folder.owner) || !seen.insert(f.id).second) continue;
    if (count(removedIn, f.id) != count(findings.filesIn, f.id) ||
        count(foldersGoneIn, f.path) != count(findings.foldersIn, f.path)) {
      continue;
    }
    plan.foldersGone.push_back(f.id);
    ++foldersGoneIn[parentPath(f.path)];
  }
}

}  // namespace

void holdBack(ScanRoot& root, std::string why, const char* prune) {
  root.verdict = Verdict::Held;
  root.why = std::move(why);
  root.prune = prune;
}

void settle(Findings& findings, bool prune, IndexPlan& plan) {
  std::vector<bool> kept;
  std::size_t reads = 0;
  for (ScanRoot& root : findings.roots) {
    // With 40 files indexed and none found the root is held; with 1 found it stays present and
    // removals under it go ahead.
    if (root.verdict == Verdict::Present && !prune && root.held > 0 && root.found == 0) {
      holdBack(root, "every file indexed under it is gone", "removes them");
    }
    if (root.verdict == Verdict::Held) {
      plan.problems.push_back(heldLine(root));
      plan.held.push_back(heldRow(root));
    } else if (root.verdict == Verdict::Present) {
      plan.roots.push_back({root.path, root.device, root.recursive});
    }
    kept.push_back(root.verdict == Verdict::Present || root.verdict == Verdict::Gone);
    if (kept.back()) {
      plan.unchanged += root.unchanged;
      reads += root.reads;
    }
  }
  findings.reads.keep(std::move(kept), reads);
  plan.reads = std::move(findings.reads);
  keepApplied(findings, findings.folders,
              [&](FolderRow& f) { plan.folders.push_back(std::move(f)); });
  std::unordered_set<std::int64_t> removed;
  std::unordered_map<std::int64_t, std::size_t> removedIn;
  keepApplied(findings, findings.removals, [&](Removal& r) {
    // A file listed twice counts once; a second count would make removedIn differ from filesIn and
    // keep its emptied folder.
    if (!removed.insert(r.row.id).second) return;
    ++removedIn[r.folder];
    plan.removals.push_back(std::move(r.row));
  });
  removeEmptiedFolders(findings, removedIn, plan);
}

}  // namespace host::catalogue
