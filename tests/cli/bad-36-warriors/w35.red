;name w35
;assert 1
 dat 0, 0
