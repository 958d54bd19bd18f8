// Clone-data files: the clone table of the scene being worked on written through a script file
// handle, 280 bytes a clone plus 64 per pivot matrix, and read back in place of every clone. The
// file carries no check of its own: a count past the table's 16,384 records or past what the file
// holds, a pivot count past its bytes, stop the read (-1, the clones read so far kept); a function
// index past the program's functions reads as none; a source object that names no object of its
// kind leaves the record free. Main thread.
#pragma once

class Variable;

int script_file_write_clones_data(Variable* a);   // 1, or -1
int script_file_read_clones_data(Variable* a);    // the clones read, or -1
