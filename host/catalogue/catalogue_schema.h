// The catalogue's tables, schema 3 (docs/catalogue.md describes them for the sqlite3 shell).
// Paths and the plug-in's code page 932 texts are BLOBs, kept byte for byte; each text has its
// UTF-8 form beside it for people to read and query, its part copied from the file read as
// UTF-8 when it is (text_encoding.h). A file's capture time is `taken`, "2008-05-30T15:56:01",
// which sorts as the times do; NULL when its record gives none (capture_time.h). A root held back
// by an index (its files kept as they were, nothing under it read) has held_since, the time it was
// first held, and held_why; both are NULL for a root indexed as it is. catalogue_upgrade.h brings
// older schemas to this one.
#pragma once

namespace host::catalogue {

constexpr const char* kSchema = R"sql(
CREATE TABLE plugin(
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  hash TEXT NOT NULL,
  version BLOB,
  version_text TEXT);
CREATE TABLE root(
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL UNIQUE,
  device INTEGER NOT NULL,
  recursive INTEGER NOT NULL,
  held_since INTEGER,
  held_why TEXT);
CREATE TABLE folder(
  id INTEGER PRIMARY KEY,
  parent INTEGER,
  path BLOB NOT NULL UNIQUE,
  device INTEGER NOT NULL);
CREATE INDEX folder_parent ON folder(parent);
CREATE TABLE attribute(
  id INTEGER PRIMARY KEY,
  category BLOB,
  category_text TEXT,
  name BLOB NOT NULL,
  name_text TEXT NOT NULL,
  value_text TEXT NOT NULL,
  number REAL,
  files INTEGER NOT NULL,
  first_file INTEGER,
  first_position INTEGER);
CREATE TABLE file(
  id INTEGER PRIMARY KEY,
  folder INTEGER NOT NULL,
  name BLOB NOT NULL,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  ctime_ns INTEGER NOT NULL,
  device INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  plugin INTEGER,
  state INTEGER NOT NULL,
  error TEXT,
  attributes TEXT NOT NULL,
  taken TEXT,
  UNIQUE(folder, name));
CREATE INDEX file_taken ON file(taken);
CREATE TABLE attribute_file(
  attribute INTEGER NOT NULL,
  file INTEGER NOT NULL,
  folder INTEGER NOT NULL,
  name BLOB NOT NULL,
  PRIMARY KEY(attribute, file)) WITHOUT ROWID;
CREATE TABLE comment(
  file INTEGER PRIMARY KEY,
  bytes BLOB NOT NULL,
  text TEXT NOT NULL);
CREATE TABLE totals(
  files INTEGER NOT NULL,
  records INTEGER NOT NULL);
INSERT INTO totals VALUES(0, 0);
CREATE VIEW file_path(file, path) AS
  SELECT file.id, CAST(folder.path || CASE WHEN folder.path = X'2F' THEN '' ELSE '/' END
                       || file.name AS TEXT)
  FROM file JOIN folder ON folder.id = file.folder;
CREATE VIEW file_attribute(file, position, attribute) AS
  SELECT file.id, entry.key, entry.value FROM file, json_each(file.attributes) AS entry;
)sql";

}  // namespace host::catalogue
