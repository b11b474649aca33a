# folvex-catalog.exe under Wine, with the SQLite compiled from Debian's
# source: add a folder with a Chinese name, find it by two characters,
# export it, update it after a change. Run by CTest as
#   cmake -DPROGRAM=folvex-catalog.exe -DWORK=folder -P catalog_wine_smoke.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/tree/照片")
file(WRITE "${WORK}/tree/照片/全家福.jpg" "photo")
file(WRITE "${WORK}/tree/notes.txt" "a")
set(db "${WORK}/catalog.db")

function(catalog expect)
  execute_process(COMMAND wine "${PROGRAM}" --db "${db}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "folvex-catalog ${ARGN}: status ${status}\n${out}\n${err}")
  endif()
  string(FIND "${out}${err}" "${expect}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "folvex-catalog ${ARGN}: no \"${expect}\" in\n${out}\n${err}")
  endif()
endfunction()

catalog("added drive 1 (Smoke): 1 folders, 2 files" add "${WORK}/tree" --label Smoke)
catalog("\\照片\\全家福.jpg" search 家福)
catalog("全家福.jpg" search 全家福 --type f --size -5)
catalog("└<照片>" export Smoke)
file(WRITE "${WORK}/tree/notes.txt" "longer")
file(WRITE "${WORK}/tree/new.txt" "b")
catalog("1 added, 0 removed, 1 changed" update Smoke)
catalog("notes.txt" search NOTES --size +6)
