;name w28
;assert 1
 dat 0, 0
