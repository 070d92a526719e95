# Makes the application's texts from one table (name, English, Spanish; one text a line, columns
# separated by one tab, "#" lines ignored) into three headers:
#   <out_dir>/app_strings_names.h  KORVALINDE_APP_STRING_NAMES(X): X(name) per text, for the
#                                  declarations of AppStrings' accessors;
#   <out_dir>/app_strings_table.h  KORVALINDE_APP_STRINGS(X): X(name, u"English", u"Spanish") per
#                                  text, for their definitions (one source includes it, so editing
#                                  a text recompiles that source alone);
#   <out_dir>/app_text_table.h     AppTextTable, the QObject with one notifying QML property per
#                                  text (moc does not expand macros, so the properties are written
#                                  out here).
# The table is a configure dependency: editing it remakes the headers at the next build.

function(korvalinde_generate_texts table out_dir)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(READ ${table} content)
  # Keep semicolons and square brackets from being read as list syntax.
  string(REPLACE ";" "@SEMICOLON@" content "${content}")
  string(REPLACE "[" "@OPEN@" content "${content}")
  string(REPLACE "]" "@CLOSE@" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")

  set(macro "")
  set(name_macro "")
  set(properties "")
  set(getters "")
  set(names "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z][A-Za-z0-9]*)\t([^\t]+)\t([^\t]+)$")
      message(FATAL_ERROR "${table}: a line is not name<TAB>English<TAB>Spanish: ${line}")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(english "${CMAKE_MATCH_2}")
    set(spanish "${CMAKE_MATCH_3}")
    if(name IN_LIST names)
      message(FATAL_ERROR "${table}: ${name} appears twice")
    endif()
    list(APPEND names ${name})
    foreach(var english spanish)
      string(REPLACE "\\" "\\\\" ${var} "${${var}}")
      string(REPLACE "\"" "\\\"" ${var} "${${var}}")
      string(REPLACE "@SEMICOLON@" ";" ${var} "${${var}}")
      string(REPLACE "@OPEN@" "[" ${var} "${${var}}")
      string(REPLACE "@CLOSE@" "]" ${var} "${${var}}")
    endforeach()
    string(APPEND macro "    X(${name}, u\"${english}\", u\"${spanish}\") \\\n")
    string(APPEND name_macro "    X(${name}) \\\n")
    string(APPEND properties "    Q_PROPERTY(QString ${name} READ ${name} NOTIFY changed)\n")
    string(APPEND getters "    QString ${name}() const { return texts().${name}(); }\n")
  endforeach()

  # The table's path relative to the checkout: the same text in every clone keeps the compiler
  # cache valid for every source that includes these headers.
  file(RELATIVE_PATH table_name ${PROJECT_SOURCE_DIR} ${table})
  set(header "// Generated from ${table_name} by cmake/korvalinde_texts.cmake; edit the table.\n")
  set(strings_h "${header}#pragma once\n\n// clang-format off\n")
  string(APPEND strings_h "#define KORVALINDE_APP_STRINGS(X) \\\n${macro}\n// clang-format on\n")
  set(names_h "${header}#pragma once\n\n// clang-format off\n")
  string(APPEND names_h "#define KORVALINDE_APP_STRING_NAMES(X) \\\n${name_macro}\n// clang-format on\n")

  set(text_h "${header}#pragma once\n\n#include \"core/localization/app_strings.h\"\n\n")
  string(APPEND text_h "#include <QObject>\n#include <QString>\n\n")
  string(APPEND text_h "// One notifying property per text of the table; AppText says which language.\n")
  string(APPEND text_h "class AppTextTable : public QObject {\n    Q_OBJECT\n")
  string(APPEND text_h "    // clang-format off\n${properties}    // clang-format on\n")
  string(APPEND text_h "public:\n    // clang-format off\n${getters}    // clang-format on\n\n")
  string(APPEND text_h "signals:\n    void changed();\n\n")
  string(APPEND text_h "protected:\n    using QObject::QObject;\n")
  string(APPEND text_h "    // The texts in the language the properties show.\n")
  string(APPEND text_h "    virtual AppStrings texts() const = 0;\n};\n")

  # configure_file only touches a header whose text changed, so an unrelated re-run rebuilds nothing.
  file(WRITE ${out_dir}/app_strings_table.h.tmp "${strings_h}")
  file(WRITE ${out_dir}/app_strings_names.h.tmp "${names_h}")
  file(WRITE ${out_dir}/app_text_table.h.tmp "${text_h}")
  configure_file(${out_dir}/app_strings_table.h.tmp ${out_dir}/app_strings_table.h COPYONLY)
  configure_file(${out_dir}/app_strings_names.h.tmp ${out_dir}/app_strings_names.h COPYONLY)
  configure_file(${out_dir}/app_text_table.h.tmp ${out_dir}/app_text_table.h COPYONLY)
endfunction()
