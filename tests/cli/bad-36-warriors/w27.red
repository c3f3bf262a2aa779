;name w27
;assert 1
 dat 0, 0
