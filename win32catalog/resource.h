#pragma once

// The catalog window's resources: its dialog template, its controls, its
// accelerators. Numbers of their own, apart from Folvex.exe's.
#define IDI_CATALOG_APP 147

#define IDD_CATALOG 300
#define IDR_CATALOG_KEYS 301

#define IDC_SEARCH 1001
#define IDC_SIZE_FILTER 1002
#define IDC_DATE_FILTER 1003
#define IDC_TYPE_FILTER 1004
#define IDC_DRIVE_FILTER 1005
#define IDC_HITS 1006
#define IDC_DRIVES 1007
#define IDC_ADD_DRIVE 1008
#define IDC_UPDATE_DRIVE 1009
#define IDC_REMOVE_DRIVE 1010
#define IDC_STOP 1011
#define IDC_PROGRESS 1012
#define IDC_COUNT 1013
#define IDC_JOB_TEXT 1014
#define IDC_EXPORT_LIST 1015
#define IDC_EXPORT_HTML 1016
#define IDC_SEARCH_LABEL 1017
#define IDC_FILTER_LABEL_SIZE 1018
#define IDC_FILTER_LABEL_DATE 1019
#define IDC_FILTER_LABEL_TYPE 1020
#define IDC_FILTER_LABEL_DRIVE 1021
#define IDC_DRIVES_LABEL 1022
#define IDC_SHOW_MAP 1023

// Commands of the accelerators.
#define IDM_FIND 1101
#define IDM_COPY_PATH 1102
#define IDM_OPEN_FOLDER 1103
