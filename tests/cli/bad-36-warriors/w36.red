;name w36
;assert 1
 dat 0, 0
