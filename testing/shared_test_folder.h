#pragma once

// Folders that the test processes of one CTest run share.
//
// Every test case runs in a process of its own, so a data directory that a
// test program makes "once" is made once per test case. SharedTestFolder
// makes such a folder once for the whole run instead: the first process that
// asks makes it, under a lock, and every later one finds it done. It lies in
// the folder named by PLONIX_TEST_TEMPLATE with ".shared" added (beside the
// run's template data directory), which the run empties before its tests
// (the TestSharedFolders fixture). A test program run by hand has no
// PLONIX_TEST_TEMPLATE and makes the folder once per process, as before.
//
// The folder is read-only to the tests: they copy what they need out of it
// and write only their copies.

#include <QString>

#include <functional>

namespace plonix::testing {

// Makes a folder below `scratch` (a fresh temporary folder of this process,
// as a test would make it for itself) and answers it with a trailing "/";
// empty, with the reason in *error, when that failed.
using FolderMaker = std::function<QString(const QString &scratch, QString *error)>;

// The folder `name` of this run (with a trailing "/"): made by `make` once
// and copied whole, subfolders too, into the run's shared folders. Empty,
// with the reason in *error, when it could not be made; a later call tries
// again.
QString SharedTestFolder(const QString &name, const FolderMaker &make, QString *error);

// Copies the tree `source` into `target` (both with a trailing "/"; the
// target and its folders made where missing); answers the first file that
// could not be copied, empty when all were.
QString CopyFolderTree(const QString &source, const QString &target);

}  // namespace plonix::testing
