#pragma once

// What the program keeps is its user's alone: from now on every file and folder it makes has no
// access for the group and others (a umask of 077: files 0600, folders 0700), wherever it is made
// (a CSV export too), and those it made before are mended: its settings folder and its data
// folder, with everything in them, lose the group's and others' access. Nothing outside them is
// touched, nor anything the user does not own, nor what a link points to. On Windows the folders
// of a user's profile are the user's own already: nothing to do there.
void keep_files_private();
