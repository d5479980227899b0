-- Template profile database (Data/default.sqlite3).
-- Every new profile database is a whole copy of this one. It holds the report tables that
-- the device writes, the master data that the download fills, the per-profile configuration,
-- the home-screen switches, the download control (remotesets, syncevents) and the upload
-- row codes (editstate). The program's own version table is created on first open and is
-- deliberately absent here.
--
-- Conventions:
--   * dates and moments are TEXT "yyyy-mm-dd hh:nn:ss" (validity columns may be a bare
--     "yyyy-mm-dd"); they are compared as text against date('now');
--   * rows made on the device carry negative ids (-1, -2, ...), rows from the office positive ids;
--   * column names carry a table prefix so that joins written as "select * from a, b" never
--     return two columns with the same name;
--   * master keys are declared ON CONFLICT REPLACE: the download inserts the rows of a
--     "changed since" set with plain INSERT statements, and a row that is already present is
--     then replaced by its newer version instead of failing.

BEGIN;

-- ---------------------------------------------------------------------------------------------
-- Report tables (written on the device, uploaded and then removed once the office accepts them)
-- ---------------------------------------------------------------------------------------------

CREATE TABLE tbl_visitreport_sendque (
    vrs_id                  INTEGER PRIMARY KEY,
    vrs_document_kind       INTEGER,   -- tbl_app_document_kinds.adk_id
    vrs_relation            INTEGER,   -- rel_id of one of the four relation tables
    vrs_local_made          INTEGER,   -- 1: made on this device
    vrs_plan_date           TEXT,      -- moment the report was made
    vrs_week                INTEGER,   -- year followed by ISO week, e.g. 20205, 202012
    vrs_conversation_report TEXT,
    vrs_contact             TEXT,
    vrs_state               INTEGER,   -- 0 none, 1 concept, 2 ready, 3 not feasible
    vrs_datetime_ready      TEXT,
    vrs_signcustomer        TEXT,      -- base64 PNG, empty when unsigned
    vrs_signcontroller      TEXT,
    vrs_longitude           TEXT,
    vrs_latitude            TEXT,
    vrs_remotedevice_id     INTEGER,   -- device number that last saved the report
    vrs_workorder_id        TEXT       -- work-order number of a report from the office, or NULL
);

CREATE TABLE tbl_document_groups (
    dgs_id          INTEGER PRIMARY KEY,
    dgs_document_id INTEGER,   -- tbl_visitreport_sendque.vrs_id
    dgs_group_kind  INTEGER,   -- tbl_document_group_kinds.dgk_id
    dgs_name        TEXT,
    dgs_state       INTEGER,   -- 1 ready, 0 not ready
    dgs_remark      TEXT
);
CREATE INDEX idx_document_groups_document ON tbl_document_groups (dgs_document_id);

CREATE TABLE tbl_visitreport_elements (
    ves_id            INTEGER PRIMARY KEY,
    ves_document_id   INTEGER,   -- tbl_visitreport_sendque.vrs_id
    ves_group_id      INTEGER,   -- tbl_document_groups.dgs_id
    ves_question_id   INTEGER,   -- tbl_visitreport_questions.vqs_id
    ves_answer_id     INTEGER,   -- tbl_answers.ans_id for a choice answer
    ves_answer_value  REAL,
    ves_answer_text   TEXT,
    ves_answer_group  INTEGER,   -- tbl_answer_groups.ags_id
    ves_answered_date TEXT,
    ves_amount        INTEGER,
    ves_total_amount  INTEGER,
    ves_remark        TEXT,
    ves_editstate     INTEGER
);
-- One answer row per report, group and question: the question list looks rows up by all three.
CREATE INDEX idx_visitreport_elements_answer
    ON tbl_visitreport_elements (ves_document_id, ves_group_id, ves_question_id);
CREATE INDEX idx_visitreport_elements_group ON tbl_visitreport_elements (ves_group_id);

CREATE TABLE tbl_visitreport_appointments (
    vas_id          INTEGER PRIMARY KEY,
    vas_document_id INTEGER,   -- tbl_visitreport_sendque.vrs_id
    vas_description TEXT,
    vas_person      TEXT,
    vas_date        TEXT
);
CREATE INDEX idx_visitreport_appointments_document ON tbl_visitreport_appointments (vas_document_id);

-- ---------------------------------------------------------------------------------------------
-- Master data (filled only by the download; empty as installed)
-- ---------------------------------------------------------------------------------------------

CREATE TABLE tbl_app_document_kinds (
    adk_id          INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    adk_description TEXT,
    adk_start_date  TEXT,
    adk_end_date    TEXT
);

-- Relation kinds allowed per document kind. dkr_id is the row's own key, so that the
-- download can replace and delete single rows.
CREATE TABLE tbl_document_kind_relations (
    dkr_id               INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    dkr_document_kind_id INTEGER,   -- tbl_app_document_kinds.adk_id
    dkr_relation_kind_id INTEGER,   -- tbl_relation_kinds.rtk_id
    dkr_start_date       TEXT,
    dkr_end_date         TEXT
);
CREATE INDEX idx_document_kind_relations_kind ON tbl_document_kind_relations (dkr_document_kind_id);

CREATE TABLE tbl_relation_kinds (
    rtk_id          INTEGER PRIMARY KEY ON CONFLICT REPLACE,   -- 1, 11, 13, 23
    rtk_description TEXT
);

CREATE TABLE tbl_document_group_kinds (
    dgk_id               INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    dgk_document_kind_id INTEGER,   -- tbl_app_document_kinds.adk_id
    dgk_name             TEXT,
    dgk_index            INTEGER,   -- order of a report's groups
    dgk_questionlist_id  INTEGER,   -- tbl_visitreport_question_group.vqg_group_id
    dgk_start_date       TEXT,
    dgk_end_date         TEXT
);
CREATE INDEX idx_document_group_kinds_kind ON tbl_document_group_kinds (dgk_document_kind_id);

-- Entries of the question lists. vqg_id is the row's own key (see tbl_document_kind_relations).
CREATE TABLE tbl_visitreport_question_group (
    vqg_id          INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    vqg_group_id    INTEGER,   -- the question list
    vqg_question_id INTEGER,   -- tbl_visitreport_questions.vqs_id
    vqg_index       INTEGER,   -- order within the list
    vqg_start_date  TEXT,
    vqg_end_date    TEXT
);
CREATE INDEX idx_visitreport_question_group_list ON tbl_visitreport_question_group (vqg_group_id, vqg_index);

CREATE TABLE tbl_visitreport_questions (
    vqs_id           INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    vqs_inquery_text TEXT,
    vqs_answer_group INTEGER,   -- tbl_answer_groups.ags_id; questions without one are not shown
    vqs_show_amount  INTEGER    -- 1: amount box beside the question
);

CREATE TABLE tbl_answer_groups (
    ags_id                    INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    ags_answer_component_kind TEXT,   -- selects the answer control
    ags_min_value             REAL,
    ags_max_value             REAL,
    ags_start_value           REAL,
    ags_increment_value       REAL,
    ags_value_type            TEXT,
    ags_decimals              INTEGER
);

CREATE TABLE tbl_answers (
    ans_id           INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    ans_answer_group INTEGER,   -- tbl_answer_groups.ags_id
    ans_index        INTEGER,
    ans_value        REAL,
    ans_caption      TEXT,
    ans_visible      TEXT       -- 'true' (any case) when offered
);
CREATE INDEX idx_answers_group ON tbl_answers (ans_answer_group, ans_index);

-- Relations: one table per relation kind. A report stores only rel_id.

CREATE TABLE tbl_projects (
    rel_id          INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    rel_kind_id     INTEGER DEFAULT 1,
    cn_more_id      TEXT,      -- relation number
    cn_lastname     TEXT,
    rel_vervaldatum TEXT,      -- expiry date
    regioncode      INTEGER    -- compared with the configured device number
);
CREATE INDEX idx_projects_number ON tbl_projects (cn_more_id);

CREATE TABLE tbl_debtors (
    rel_id          INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    rel_kind_id     INTEGER DEFAULT 11,
    cn_more_id      TEXT,
    cn_lastname     TEXT,
    rel_vervaldatum TEXT
);
CREATE INDEX idx_debtors_number ON tbl_debtors (cn_more_id);

CREATE TABLE tbl_employees (
    rel_id              INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    rel_kind_id         INTEGER DEFAULT 13,
    cn_more_id          TEXT,
    cn_lastname         TEXT,
    cn_firstname        TEXT,
    pe_voorvoegsels     TEXT,   -- name prefix
    cn_searchname       TEXT,
    we_datum_uit_dienst TEXT    -- date out of service
);
CREATE INDEX idx_employees_number ON tbl_employees (cn_more_id);

CREATE TABLE tbl_prospects (
    rel_id          INTEGER PRIMARY KEY ON CONFLICT REPLACE,
    rel_kind_id     INTEGER DEFAULT 23,
    cn_more_id      TEXT,
    cn_lastname     TEXT,
    rel_vervaldatum TEXT
);
CREATE INDEX idx_prospects_number ON tbl_prospects (cn_more_id);

-- ---------------------------------------------------------------------------------------------
-- Per-profile configuration
-- ---------------------------------------------------------------------------------------------

-- One row per key. Keys for the office connection, device and settings are written by the
-- program; the rows below are installed and only read.
CREATE TABLE Configurations (
    conf_key   TEXT NOT NULL,
    conf_value TEXT
);
INSERT INTO Configurations (conf_key, conf_value) VALUES ('appName', 'Bezoekverslagen');
-- Support server that receives backups; empty until the installation is given one.
INSERT INTO Configurations (conf_key, conf_value) VALUES ('hosttaldix', '');
INSERT INTO Configurations (conf_key, conf_value) VALUES ('porttaldix', '');
INSERT INTO Configurations (conf_key, conf_value) VALUES ('transporttaldix', 'https');
INSERT INTO Configurations (conf_key, conf_value) VALUES ('accounttaldix', '');
INSERT INTO Configurations (conf_key, conf_value) VALUES ('deviceidtaldix', '');

-- Elements of a report row on the main screen; the settings screen switches them on and off.
CREATE TABLE tbl_homescreen_settings (
    id          INTEGER PRIMARY KEY,
    enabled     INTEGER NOT NULL DEFAULT 1,   -- 1 shown, 0 hidden
    description TEXT
);
INSERT INTO tbl_homescreen_settings (id, enabled, description) VALUES (1, 1, 'Relatienaam');
INSERT INTO tbl_homescreen_settings (id, enabled, description) VALUES (4, 1, 'Weeknummer');
INSERT INTO tbl_homescreen_settings (id, enabled, description) VALUES (5, 1, 'Datum gereed');
INSERT INTO tbl_homescreen_settings (id, enabled, description) VALUES (7, 1, 'Documenttype');
INSERT INTO tbl_homescreen_settings (id, enabled, description) VALUES (8, 1, 'Relatiesoort en relatienummer');

-- ---------------------------------------------------------------------------------------------
-- Upload row codes: joined to every uploaded row. 1 = new row (made on the device, and every
-- appointment, group and answer), 2 = changed row (a report that came from the office).
-- ---------------------------------------------------------------------------------------------

CREATE TABLE editstate (
    editstate INTEGER PRIMARY KEY
);
INSERT INTO editstate (editstate) VALUES (1);
INSERT INTO editstate (editstate) VALUES (2);

-- ---------------------------------------------------------------------------------------------
-- Download control
-- ---------------------------------------------------------------------------------------------

-- One row per data set of the office server, fetched in callorder when skip is 1.
--   crud 1: the rows are inserted into localsetname (a changed row replaces the stored one,
--           see the master keys above); crud 2: updated by updateid; crud 3: deleted by updateid.
--   lastsyncevent 'true': the request carries the time of the last good download of that
--           local table and operation under the name syncpname, and a good download stores the
--           new time in syncevents.
--   acknowledge 'true': the ids in ackcolumn are reported back to the server afterwards.
-- Per master table there is a "changed since" set (crud 1, parameter "changedsince") and a
-- "deleted since" set (crud 3, parameter "deletedsince") whose rows carry only the key column.
-- Every changed set comes before every deleted set, so an unavailable deleted set never
-- keeps the changed sets behind it from being fetched.
CREATE TABLE remotesets (
    setname       TEXT PRIMARY KEY NOT NULL,
    localsetname  TEXT NOT NULL,
    callorder     INTEGER NOT NULL,
    skip          INTEGER NOT NULL DEFAULT 1,   -- 1: download this set
    lastsyncevent TEXT,
    syncpname     TEXT,
    acknowledge   TEXT,
    ackcolumn     TEXT,
    crud          INTEGER NOT NULL,
    updateid      TEXT
);

INSERT INTO remotesets (setname, localsetname, callorder, skip, lastsyncevent, syncpname, acknowledge, ackcolumn, crud, updateid) VALUES
    ('DocumentKinds',         'tbl_app_document_kinds',         10,  1, 'true', 'changedsince', 'false', '', 1, 'adk_id'),
    ('DocumentKindRelations', 'tbl_document_kind_relations',    20,  1, 'true', 'changedsince', 'false', '', 1, 'dkr_id'),
    ('RelationKinds',         'tbl_relation_kinds',             30,  1, 'true', 'changedsince', 'false', '', 1, 'rtk_id'),
    ('GroupKinds',            'tbl_document_group_kinds',       40,  1, 'true', 'changedsince', 'false', '', 1, 'dgk_id'),
    ('QuestionGroups',        'tbl_visitreport_question_group', 50,  1, 'true', 'changedsince', 'false', '', 1, 'vqg_id'),
    ('Questions',             'tbl_visitreport_questions',      60,  1, 'true', 'changedsince', 'false', '', 1, 'vqs_id'),
    ('AnswerGroups',          'tbl_answer_groups',              70,  1, 'true', 'changedsince', 'false', '', 1, 'ags_id'),
    ('Answers',               'tbl_answers',                    80,  1, 'true', 'changedsince', 'false', '', 1, 'ans_id'),
    ('Projects',              'tbl_projects',                   90,  1, 'true', 'changedsince', 'false', '', 1, 'rel_id'),
    ('Debtors',               'tbl_debtors',                    100, 1, 'true', 'changedsince', 'false', '', 1, 'rel_id'),
    ('Employees',             'tbl_employees',                  110, 1, 'true', 'changedsince', 'false', '', 1, 'rel_id'),
    ('Prospects',             'tbl_prospects',                  120, 1, 'true', 'changedsince', 'false', '', 1, 'rel_id'),
    ('DocumentKindsDeleted',         'tbl_app_document_kinds',         210, 1, 'true', 'deletedsince', 'false', '', 3, 'adk_id'),
    ('DocumentKindRelationsDeleted', 'tbl_document_kind_relations',    220, 1, 'true', 'deletedsince', 'false', '', 3, 'dkr_id'),
    ('RelationKindsDeleted',         'tbl_relation_kinds',             230, 1, 'true', 'deletedsince', 'false', '', 3, 'rtk_id'),
    ('GroupKindsDeleted',            'tbl_document_group_kinds',       240, 1, 'true', 'deletedsince', 'false', '', 3, 'dgk_id'),
    ('QuestionGroupsDeleted',        'tbl_visitreport_question_group', 250, 1, 'true', 'deletedsince', 'false', '', 3, 'vqg_id'),
    ('QuestionsDeleted',             'tbl_visitreport_questions',      260, 1, 'true', 'deletedsince', 'false', '', 3, 'vqs_id'),
    ('AnswerGroupsDeleted',          'tbl_answer_groups',              270, 1, 'true', 'deletedsince', 'false', '', 3, 'ags_id'),
    ('AnswersDeleted',               'tbl_answers',                    280, 1, 'true', 'deletedsince', 'false', '', 3, 'ans_id'),
    ('ProjectsDeleted',              'tbl_projects',                   290, 1, 'true', 'deletedsince', 'false', '', 3, 'rel_id'),
    ('DebtorsDeleted',               'tbl_debtors',                    300, 1, 'true', 'deletedsince', 'false', '', 3, 'rel_id'),
    ('EmployeesDeleted',             'tbl_employees',                  310, 1, 'true', 'deletedsince', 'false', '', 3, 'rel_id'),
    ('ProspectsDeleted',             'tbl_prospects',                  320, 1, 'true', 'deletedsince', 'false', '', 3, 'rel_id');

-- Last good download time per local table and operation, written as "mm/dd/yyyy hh:nn:ss".
-- NULL: never downloaded, so the next request asks for everything. The first row's insert
-- time is shown in the side menu as the last synchronisation.
CREATE TABLE syncevents (
    id            INTEGER PRIMARY KEY,
    dataset       TEXT NOT NULL UNIQUE,   -- local table name (remotesets.localsetname)
    eventtime_ins TEXT,
    eventtime_upd TEXT,
    eventtime_del TEXT
);

INSERT INTO syncevents (id, dataset, eventtime_ins, eventtime_upd, eventtime_del) VALUES
    (1,  'tbl_app_document_kinds',         NULL, NULL, NULL),
    (2,  'tbl_document_kind_relations',    NULL, NULL, NULL),
    (3,  'tbl_relation_kinds',             NULL, NULL, NULL),
    (4,  'tbl_document_group_kinds',       NULL, NULL, NULL),
    (5,  'tbl_visitreport_question_group', NULL, NULL, NULL),
    (6,  'tbl_visitreport_questions',      NULL, NULL, NULL),
    (7,  'tbl_answer_groups',              NULL, NULL, NULL),
    (8,  'tbl_answers',                    NULL, NULL, NULL),
    (9,  'tbl_projects',                   NULL, NULL, NULL),
    (10, 'tbl_debtors',                    NULL, NULL, NULL),
    (11, 'tbl_employees',                  NULL, NULL, NULL),
    (12, 'tbl_prospects',                  NULL, NULL, NULL);

COMMIT;
