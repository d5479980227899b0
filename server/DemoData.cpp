/*
 * Loads the demonstration account into a database whose schema already exists. seedDemo checks
 * whether account 1 is present and runs the fixed script kDemoSql only when it is not, inside one
 * transaction. The script fills accounts, devices and every master table from schemaSql with rows
 * of account 1. It names no changed_at, so each row takes the column default (the seeding time),
 * and the master tables' insert triggers remove any deletion records for those keys.
 */
#include "DemoData.h"

namespace office {

namespace {

// Several rows lie outside their period. Document kind 4 ended on 2019-12-31, together with its
// relation row 8 and group kind 6. Projects 1004 and debtor 2003 have past rel_vervaldatum values,
// employee 3003 has a we_datum_uit_dienst, and answer 4 is stored with ans_visible 'false'. Group
// kinds 2 and 4 share question list 2, and question 6 sits in lists 1, 3 and 4. Only answer groups
// 1 and 2 have rows in tbl_answers; groups 3 to 7 carry their limits, start, increment, value type
// and decimals instead.
const char* const kDemoSql = R"(
INSERT INTO accounts (account_id, name) VALUES (1, 'Demonstratie');
INSERT INTO devices (account_id, device_id, name) VALUES (1, 1, 'Demonstratie-apparaat');

INSERT INTO tbl_relation_kinds (account_id, rtk_id, rtk_description) VALUES
  (1, 1, 'Project'), (1, 11, 'Debiteur'), (1, 13, 'Medewerker'), (1, 23, 'Prospect');

INSERT INTO tbl_app_document_kinds (account_id, adk_id, adk_description, adk_start_date, adk_end_date) VALUES
  (1, 1, 'Werkplekinspectie', '2020-01-01', NULL),
  (1, 2, 'Opleveringsrapport', '2020-01-01', '2099-12-31'),
  (1, 3, 'Klanttevredenheid', '2020-01-01', NULL),
  (1, 4, 'Oude inspectie', '2015-01-01', '2019-12-31');

INSERT INTO tbl_document_kind_relations
  (account_id, dkr_id, dkr_document_kind_id, dkr_relation_kind_id, dkr_start_date, dkr_end_date) VALUES
  (1, 1, 1, 1, '2020-01-01', NULL),
  (1, 2, 1, 11, '2020-01-01', NULL),
  (1, 3, 1, 13, '2020-01-01', NULL),
  (1, 4, 1, 23, '2020-01-01', NULL),
  (1, 5, 2, 1, '2020-01-01', NULL),
  (1, 6, 3, 11, '2020-01-01', NULL),
  (1, 7, 3, 23, '2020-01-01', NULL),
  (1, 8, 4, 1, '2015-01-01', '2019-12-31');

-- Question lists: 1 general, 2 measurements, 3 delivery, 4 satisfaction.
INSERT INTO tbl_document_group_kinds
  (account_id, dgk_id, dgk_document_kind_id, dgk_name, dgk_index, dgk_questionlist_id, dgk_start_date, dgk_end_date) VALUES
  (1, 1, 1, 'Algemeen', 1, 1, '2020-01-01', NULL),
  (1, 2, 1, 'Metingen', 2, 2, '2020-01-01', NULL),
  (1, 3, 2, 'Oplevering', 1, 3, '2020-01-01', NULL),
  (1, 4, 2, 'Metingen', 2, 2, '2020-01-01', NULL),
  (1, 5, 3, 'Tevredenheid', 1, 4, '2020-01-01', NULL),
  (1, 6, 4, 'Vervallen groep', 1, 1, '2015-01-01', '2019-12-31');

-- One answer group per kind of answer control.
INSERT INTO tbl_answer_groups
  (account_id, ags_id, ags_answer_component_kind, ags_min_value, ags_max_value, ags_start_value,
   ags_increment_value, ags_value_type, ags_decimals) VALUES
  (1, 1, 'Tekst', NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 2, 'Tekst', NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 3, 'Cijfer', 1, 10, 7, 1, 'INTEGER', 0),
  (1, 4, 'Getal', 0, 1000, 0, 0.5, 'FLOAT', 2),
  (1, 5, 'Open', NULL, 200, NULL, NULL, NULL, NULL),
  (1, 6, 'Datum', NULL, NULL, NULL, NULL, NULL, NULL),
  (1, 7, 'Tijd', NULL, NULL, NULL, NULL, NULL, NULL);

INSERT INTO tbl_answers (account_id, ans_id, ans_answer_group, ans_index, ans_value, ans_caption, ans_visible) VALUES
  (1, 1, 1, 1, 1, 'Ja', 'true'),
  (1, 2, 1, 2, 0, 'Nee', 'true'),
  (1, 3, 1, 3, -1, 'N.v.t.', 'true'),
  (1, 4, 1, 4, 2, 'Onbekend', 'false'),
  (1, 5, 2, 1, 1, 'Zeer ontevreden over de uitvoering', 'true'),
  (1, 6, 2, 2, 2, 'Ontevreden over de uitvoering', 'true'),
  (1, 7, 2, 3, 3, 'Neutraal, geen opmerkingen', 'true'),
  (1, 8, 2, 4, 4, 'Tevreden over de uitvoering', 'true'),
  (1, 9, 2, 5, 5, 'Zeer tevreden over de uitvoering', 'true');

INSERT INTO tbl_visitreport_questions (account_id, vqs_id, vqs_inquery_text, vqs_answer_group, vqs_show_amount) VALUES
  (1, 1, 'Is de werkplek opgeruimd?', 1, 0),
  (1, 2, 'Zijn de vluchtwegen vrij?', 1, 0),
  (1, 3, 'Aantal blusmiddelen aanwezig en gekeurd?', 1, 1),
  (1, 4, 'Rapportcijfer voor de veiligheid', 3, 0),
  (1, 5, 'Gemeten temperatuur (graden)', 4, 0),
  (1, 6, 'Opmerkingen', 5, 0),
  (1, 7, 'Datum van oplevering', 6, 0),
  (1, 8, 'Tijdstip van oplevering', 7, 0),
  (1, 9, 'Hoe tevreden is de klant?', 2, 0),
  (1, 10, 'Zijn alle gebreken hersteld?', 1, 0);

INSERT INTO tbl_visitreport_question_group
  (account_id, vqg_id, vqg_group_id, vqg_question_id, vqg_index, vqg_start_date, vqg_end_date) VALUES
  (1, 1, 1, 1, 1, '2020-01-01', NULL),
  (1, 2, 1, 2, 2, '2020-01-01', NULL),
  (1, 3, 1, 3, 3, '2020-01-01', NULL),
  (1, 4, 1, 6, 4, '2020-01-01', NULL),
  (1, 5, 2, 4, 1, '2020-01-01', NULL),
  (1, 6, 2, 5, 2, '2020-01-01', NULL),
  (1, 7, 3, 10, 1, '2020-01-01', NULL),
  (1, 8, 3, 7, 2, '2020-01-01', NULL),
  (1, 9, 3, 8, 3, '2020-01-01', NULL),
  (1, 10, 3, 6, 4, '2020-01-01', NULL),
  (1, 11, 4, 9, 1, '2020-01-01', NULL),
  (1, 12, 4, 6, 2, '2020-01-01', NULL);

-- Projects are offered to the device whose number equals their region code.
INSERT INTO tbl_projects (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname, rel_vervaldatum, regioncode) VALUES
  (1, 1001, 1, 'P-2001', 'Nieuwbouw school De Horizon', NULL, 1),
  (1, 1002, 1, 'P-2002', 'Renovatie gemeentehuis', '2099-12-31', 1),
  (1, 1003, 1, 'P-2003', 'Uitbreiding distributiecentrum', NULL, 2),
  (1, 1004, 1, 'P-1999', 'Afgerond project', '2019-06-30', 1);

INSERT INTO tbl_debtors (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname, rel_vervaldatum) VALUES
  (1, 2001, 11, 'D-100', 'Bouwbedrijf Jansen', NULL),
  (1, 2002, 11, 'D-101', 'Installatietechniek Peters', NULL),
  (1, 2003, 11, 'D-102', 'Opgeheven bv', '2018-01-01');

INSERT INTO tbl_employees
  (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname, cn_firstname, pe_voorvoegsels, cn_searchname,
   we_datum_uit_dienst) VALUES
  (1, 3001, 13, 'M-01', 'Berg', 'Anna', 'van den', 'BERG', NULL),
  (1, 3002, 13, 'M-02', 'Smit', 'Karel', NULL, 'SMIT', NULL),
  (1, 3003, 13, 'M-03', 'Vries', 'Els', 'de', 'VRIES', '2020-03-31');

INSERT INTO tbl_prospects (account_id, rel_id, rel_kind_id, cn_more_id, cn_lastname, rel_vervaldatum) VALUES
  (1, 4001, 23, 'R-500', 'Woningcorporatie Het Anker', NULL),
  (1, 4002, 23, 'R-501', 'Zorggroep De Linde', '2099-12-31');
)";

} // namespace

// A second call inserts nothing, as does a call on any database that already holds account 1, even
// when that account lacks some of the demo rows.
void seedDemo(OfficeStore& store)
{
    // count(*) always yields one row, so field n exists even when accounts is empty.
    platform::Query q(store.connection(), "select count(*) n from accounts where account_id = 1");
    q.open();
    if (q.field("n").asInteger() > 0)
        return;
    // The commit comes only after the whole script has run, so a statement that throws (a
    // duplicate key, say) leaves tx uncommitted.
    platform::Transaction tx(store.connection());
    // The whole script reaches the connection as one text of many statements.
    store.connection().execute(kDemoSql);
    tx.commit();
}

} // namespace office
