/*
 * Checks the form behind the resident edit dialog: which date its picker opens at, how a picked
 * date is stored, and what record comes out. A record goes in as a map through setResident(), the
 * fields are changed as properties, and result() gives back a map holding the edits and the
 * untouched rest.
 */
#include "features/residents/resident_edit_dialog_state.h"

#include "features/residents/resident_directory_logic.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

TEST(ResidentEditDialogState, ThePickerOpensAtTheStoredDateOrToday)
{
    TestEnv env;
    // Fixes today at 2026-03-09, the expected answer for empty text and for text in another date
    // format.
    env.clock().set(QDateTime(QDate(2026, 3, 9), QTime(10, 0), Qt::UTC));
    ResidentEditDialogState form;
    const struct {
        const char* text;
        QDate expected;
    } cases[] = {
        {"2023-07-15", {2023, 7, 15}},          {" 2024-01-05 ", {2024, 1, 5}},
        {"2023-07-15T22:30:00", {2023, 7, 15}}, {"", {2026, 3, 9}},
        {"03/15/2024", {2026, 3, 9}},           {"1900-06-01", {1950, 1, 1}},
        {"2150-06-01", {2100, 1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form.pickerStart(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Months count from 1, and month and day are padded to two digits, giving the form the picker
    // reads back.
    EXPECT_EQ(ResidentEditDialogState::storedDate(2024, 1, 5), "2024-01-05");
    EXPECT_EQ(ResidentEditDialogState::storedDate(2024, 3, 1), "2024-03-01");
}

TEST(ResidentEditDialogState, TheResultIsTheRecordWithTrimmedTextsAndTheChosenStatus)
{
    Resident r;
    r.id = "r1";
    r.apartmentNumber = "12B";
    r.name = "Ana";
    r.status = "On leave"; // neither choice
    r.photoBase64 = "cGhvdG8=";
    r.photoPath = "org/residents/r1.png";
    ResidentEditDialogState form;
    form.setResident(residentToMap(r));
    // The stored status is neither choice, so no entry is selected.
    EXPECT_EQ(form.statusIndex(), -1);
    EXPECT_EQ(form.headerName(), "Ana");

    form.setProperty("name", "   ");
    form.setProperty("phone", "  (555) 010-2000 ");
    form.setProperty("notes", "\n line one\nline two  ");
    form.setProperty("moveOut", "2024-01-05");
    Resident edited = residentFromMap(form.result());
    EXPECT_EQ(edited.name, "");
    EXPECT_EQ(edited.phone, "(555) 010-2000");
    // Trimming affects the ends only; the line break inside the notes stays.
    EXPECT_EQ(edited.notes, "line one\nline two");
    EXPECT_EQ(edited.moveOutDate, "2024-01-05");
    EXPECT_EQ(edited.status, "On leave"); // kept until a choice is picked
    EXPECT_EQ(edited.id, "r1");
    EXPECT_EQ(edited.apartmentNumber, "12B");
    EXPECT_EQ(edited.photoBase64, "cGhvdG8=");
    EXPECT_EQ(edited.photoPath, "org/residents/r1.png");
    EXPECT_EQ(form.headerName(), "Ana"); // the name as the dialog opened

    // Choice 1 stands for moved out and choice 0 for occupied; picking one replaces the unknown
    // status.
    form.chooseStatus(1);
    EXPECT_EQ(residentFromMap(form.result()).status, Resident::MovedOut);
    EXPECT_FALSE(form.occupied());
    form.chooseStatus(0);
    EXPECT_TRUE(form.occupied());
}
