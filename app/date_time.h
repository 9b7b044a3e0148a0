#pragma once

// Dates and times as days since 1899-12-30 (the fraction is the time of day).
using TDateTime = double;

// The date 1-1-1: a missing date.
constexpr TDateTime kEmptyDate = -693593.0;
// The date 9999-12-31: the open upper bound of date ranges.
constexpr TDateTime kLargestDate = 2958465.0;

// Days since 1899-12-30 of a calendar date; false when the date does not exist.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// The fraction of a day; false when the time does not exist.
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& minute, int& second, int& millisecond);

// The local date and time now.
TDateTime Now();
