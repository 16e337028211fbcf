# Copies the help documents (docs/help/*), the SQL dialect text (docs/sql-dialect.md) and the
# report expression reference (docs/formats/report-expressions.md), when present, into the
# help folder beside the executable. Run with cmake -P.
file(MAKE_DIRECTORY "${DEST}")
file(GLOB help_files "${SOURCE_DIR}/help/*")
foreach(f ${help_files})
  file(COPY "${f}" DESTINATION "${DEST}")
endforeach()
if(EXISTS "${SOURCE_DIR}/sql-dialect.md")
  file(COPY "${SOURCE_DIR}/sql-dialect.md" DESTINATION "${DEST}")
endif()
if(EXISTS "${SOURCE_DIR}/formats/report-expressions.md")
  file(COPY "${SOURCE_DIR}/formats/report-expressions.md" DESTINATION "${DEST}")
endif()
