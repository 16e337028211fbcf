# Compiler warnings used for every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
