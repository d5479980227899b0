-- Profiles database (Data/profiles.sqlite3).
-- One row per profile; each profile names its own profile database in the Data folder.
-- The program adds the column "style" and its own version tables when it first opens
-- this database, so they are deliberately not created here. Installed without rows.

BEGIN;

CREATE TABLE profiles (
    id           INTEGER PRIMARY KEY,  -- assigned by the program: largest id + 1
    name         TEXT,
    databasename TEXT,                 -- file name inside the Data folder
    year         INTEGER
);

COMMIT;
